// The process preparations of start-up that come before the window shell:
// protection against debugging, the web view's environment work-arounds and
// the per-user font filter.
#pragma once

namespace pendrel::startup {

// Keeps other processes of the user from attaching a debugger or reading our
// memory (and so the secrets that pass through it), and keeps the web
// engine's remote inspector off in the shipped build.
void apply_debug_protection(bool allow_inspector);

// Sets WEBKIT_DISABLE_DMABUF_RENDERER and WEBKIT_DISABLE_COMPOSITING_MODE to
// "1" where absent; a present value, even empty, is left alone. Must run while
// the process has one thread.
void apply_webkit_workarounds();

// Writes $HOME/.config/fontconfig/conf.d/99-kestle-pendrel-woff-fix.conf when
// HOME is set and nothing is at that path yet, then runs "fc-cache -f" once.
// Every failure is ignored.
void install_woff_font_filter();

// The 312 bytes of the font filter file.
const char* woff_font_filter_text();

}  // namespace pendrel::startup
