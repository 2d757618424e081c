/*
 * Builds a pair of auto-repeating arrow buttons, stacked in a column beside a line edit, and lets
 * both the buttons and the Up and Down keys in that edit step the whole number it holds. Each step
 * reads the edit's current text, so a typed number counts. It writes the clamped result back and
 * remembers it for the times the text is no number.
 */
#include "UpDownEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "DecimalText.h"

namespace {

QToolButton* ArrowButton(Qt::ArrowType arrow, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    // The arrows leave the caret in the edit, as the edit is what the user types into.
    button->setFocusPolicy(Qt::NoFocus);
    // An ignored height lets the layout split the widget's fixed height between the two arrows
    // instead of giving each arrow its own size hint.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    button->setFixedWidth(16);
    button->setIconSize(QSize(8, 8));
    return button;
}

}  // namespace

TUpDown::TUpDown(QLineEdit* associate, QWidget* parent)
    : QWidget(parent),
      Edit(associate),
      Up(ArrowButton(Qt::UpArrow, this)),
      Down(ArrowButton(Qt::DownArrow, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Up);
    layout->addWidget(Down);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The column is as tall as the edit, so each arrow takes half of that height.
    setFixedHeight(Edit->sizeHint().height());

    connect(Up, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(Down, &QToolButton::clicked, this, [this] { StepBy(-1); });
    // The filter sees the edit's key presses before the edit does; see eventFilter.
    Edit->installEventFilter(this);
}

void TUpDown::SetRange(int min, int max)
{
    Minimum = min;
    // A maximum below the minimum shrinks the range to the minimum alone. The edit's text is not
    // rewritten here.
    Maximum = std::max(min, max);
    LastPosition = std::clamp(LastPosition, Minimum, Maximum);
}

void TUpDown::SetPosition(int position)
{
    LastPosition = std::clamp(position, Minimum, Maximum);
    Edit->setText(QString::number(LastPosition));
}

void TUpDown::StepBy(int steps)
{
    // From a typed number beyond the range the first step lands on the nearer end.
    auto value = ParseIntegerText(Edit->text().toStdString());
    std::int64_t from =
        value ? std::clamp<std::int64_t>(*value, Minimum - 1LL, Maximum + 1LL) : LastPosition;
    std::int64_t to = std::clamp<std::int64_t>(from + steps, Minimum, Maximum);
    SetPosition(static_cast<int>(to));
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            StepBy(key == Qt::Key_Up ? 1 : -1);
            // Returning true consumes the key, so the edit never handles Up or Down itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
