// Stands in for the page in native-only builds, so the window shows something.
document.getElementById("root").textContent = "Kestle Pendrel (native-only build: page not built)";
