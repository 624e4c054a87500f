#pragma once
// The drop-down lists of the layouts: their items are as high as the layout says.
#include <QComboBox>

namespace platform {

// Makes every item of the combo box's drop-down list `height` pixels high, drawn as the
// items of a plain list.
void SetItemHeight(QComboBox* combo, int height);

}  // namespace platform
