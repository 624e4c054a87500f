#include "forms/glyphs.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function of the global namespace, so it is called from here.
static void RegisterGlyphResource() { Q_INIT_RESOURCE(glyphs); }

namespace forms {

void InitGlyphs() { RegisterGlyphResource(); }

}  // namespace forms
