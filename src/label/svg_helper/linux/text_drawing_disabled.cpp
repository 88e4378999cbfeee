// Logos have no fonts, so their text is never drawn. A style sheet alone cannot promise that (a
// document's own "!important" rules, or an SVG image embedded in it, escape it), and without
// fonts the text library still draws a box for every character. So in this process the entry
// points through which the SVG library draws or outlines text do nothing. They take over the
// text library's own from this executable, as the C allocation functions do; their arguments
// are never read.
extern "C" {

void pango_cairo_show_layout() {}
void pango_cairo_show_layout_line() {}
void pango_cairo_show_glyph_item() {}
void pango_cairo_show_glyph_string() {}
void pango_cairo_show_error_underline() {}
void pango_cairo_layout_path() {}
void pango_cairo_layout_line_path() {}
void pango_cairo_glyph_string_path() {}
void pango_cairo_error_underline_path() {}

}  // extern "C"
