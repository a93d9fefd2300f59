// The application's identity and the settings of its one window.
#pragma once

namespace pendrel::app {

inline constexpr const char* kProductName = "Kestle Pendrel";
inline constexpr const char* kVersion = "1.0.0";
inline constexpr const char* kIdentifier = "com.kestlesoft.pendrel";

inline constexpr const char* kMainWindowLabel = "main";
inline constexpr int kMainWindowWidth = 1280;
inline constexpr int kMainWindowHeight = 800;
inline constexpr int kMainWindowMinWidth = 960;
inline constexpr int kMainWindowMinHeight = 600;

}  // namespace pendrel::app
