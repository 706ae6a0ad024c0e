#include "support/caption_fit.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

int besideText(QWidget* control)
{
    const QStyle* style = control->style();
    if (qobject_cast<QRadioButton*>(control) != nullptr)
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, control) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, control);
    if (qobject_cast<QPushButton*>(control) != nullptr)
        return style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, control) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control);
    return control->width() - control->contentsRect().width();
}

// From where a caption's text starts to its last inked pixel. The "&" is not
// drawn; the letter after it is underlined within its own width.
int textWidth(const QFontMetrics& metrics, const QString& caption)
{
    QString shown = caption;
    shown.remove(QLatin1Char('&'));
    return metrics.tightBoundingRect(shown).right() + 1;
}

} // namespace

int widthForCaption(QWidget* control, const QString& caption)
{
    return besideText(control) + textWidth(QFontMetrics(control->font()), caption);
}
