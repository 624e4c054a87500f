#pragma once
// The button glyphs are compiled into the forms library; a window that shows them registers
// them first, since a static library's resources are not registered on their own.
namespace forms {

void InitGlyphs();

}  // namespace forms
