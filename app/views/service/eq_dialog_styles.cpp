#include "eq_dialog_styles.h"

#include "tools/bundled_fonts.h"

QString EqDialogStyles::fontFamily()
{
    return BundledFonts::drawnFamily(designedFamily);
}
