#include "platform/combo_items.h"

#include "platform/item_height_delegate.h"

namespace platform {

void SetItemHeight(QComboBox* combo, int height) {
  combo->setItemDelegate(new ItemHeightDelegate(height, combo));
}

}  // namespace platform
