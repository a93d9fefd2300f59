// The per-user fontconfig file that the first start writes, byte for byte, and where.
export const FONT_FILTER = [
  '<?xml version="1.0"?>',
  '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">',
  "<fontconfig>",
  "  <selectfont>",
  "    <rejectfont>",
  "      <glob>/usr/share/fonts/woff/*</glob>",
  "      <glob>/usr/share/fonts/woff/*/*</glob>",
  "      <glob>*.woff</glob>",
  "      <glob>*.woff2</glob>",
  "    </rejectfont>",
  "  </selectfont>",
  "</fontconfig>",
  "",
].join("\n");
export const FONT_FILTER_PATH = ".config/fontconfig/conf.d/99-kestle-pendrel-woff-fix.conf";
