#pragma once
// The owner drawing of the index window's two result lists: the platform's check box on the
// left of each entry, then the entry's text at the top left of the rest of its rectangle, in a
// style and colour chosen by its tick and its selection. Every entry is 13 pixels high.
#include <QColor>
#include <QPalette>

#include "platform/item_height_delegate.h"

// How one entry's text is drawn.
struct ResultEntryLook {
  bool bold;
  QColor text;
  QColor background;
};

// A ticked entry in regular style, in the list's text colour, or white when selected; an entry
// not ticked in bold red; on the highlight colour when selected, else on the list's background.
ResultEntryLook LookOfResultEntry(bool ticked, bool selected, const QPalette& palette);

class ResultListDelegate : public platform::ItemHeightDelegate {
 public:
  static constexpr int kItemHeight = 13;
  explicit ResultListDelegate(QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};
