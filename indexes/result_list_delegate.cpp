/*
 * Paints an entry in layers: the style's check box, the filled background with the text over it,
 * then the focus frame. The tick comes from the model's check state and the selection from the
 * style option, and LookOfResultEntry turns the two into weight and colours.
 */
#include "indexes/result_list_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

ResultEntryLook LookOfResultEntry(bool ticked, bool selected, const QPalette& palette) {
  const QColor background = palette.color(selected ? QPalette::Highlight : QPalette::Base);
  if (!ticked) return {true, QColor(Qt::red), background};
  // The list's own text colour stands for the platform's default colour.
  return {false, selected ? QColor(Qt::white) : palette.color(QPalette::Text), background};
}

ResultListDelegate::ResultListDelegate(QObject* parent) : ItemHeightDelegate(kItemHeight, parent) {}

void ResultListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  QStyleOptionViewItem entry = option;
  initStyleOption(&entry, index);
  const QWidget* list = entry.widget;
  const QStyle* style = list != nullptr ? list->style() : QApplication::style();
  const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  const bool selected = (entry.state & QStyle::State_Selected) != 0;

  // The check box where the style (and so the click that toggles it) expects it.
  QStyleOptionViewItem box = entry;
  box.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &entry, list);
  // The copied state may already carry On or Off, so both are cleared before one is set.
  box.state &= ~(QStyle::State_HasFocus | QStyle::State_On | QStyle::State_Off);
  box.state |= ticked ? QStyle::State_On : QStyle::State_Off;
  style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, list);

  QRect textRect = entry.rect;
  // right() is the last pixel inside the box: with a box over pixels 2 to 14 the text area starts
  // at 17, leaving two pixels between.
  textRect.setLeft(box.rect.right() + 3);
  const ResultEntryLook look = LookOfResultEntry(ticked, selected, entry.palette);
  // The font and pen set below are undone by restore(), so they do not carry over to whatever this
  // painter draws next.
  painter->save();
  painter->fillRect(textRect, look.background);
  QFont font = entry.font;
  font.setBold(look.bold);
  painter->setFont(font);
  painter->setPen(look.text);
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, entry.text);
  painter->restore();

  if ((entry.state & QStyle::State_HasFocus) != 0) {
    QStyleOptionFocusRect frame;
    // The qualified call copies only the base part, state and palette included; its rectangle
    // covers the whole entry and is replaced next.
    frame.QStyleOption::operator=(entry);
    frame.rect = textRect;
    frame.backgroundColor = look.background;
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, list);
  }
}
