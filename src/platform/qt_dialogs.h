/*
 * Declares the Dialogs implementation that keeps a parent widget set from outside.
 */
#pragma once

#include "dialogs.h"

#include <QPointer>
#include <QWidget>

namespace platform {

class QtDialogs : public Dialogs
{
public:
    void setParent(QWidget* parent) { parent_ = parent; }

    void messageBox(const QString& text, const QString& title, MessageIcon icon) override;
    QString inputBox(const QString& prompt, const QString& title) override;
    OpenFileChoice openFileDialog(const QString& filter) override;
    void openDocument(const QString& absolutePath) override;
    std::unique_ptr<Progress> startProgress(const QString& label, int total) override;

private:
    // Not owned: Qt clears it when the widget is destroyed, so it reads null instead of dangling.
    QPointer<QWidget> parent_;
};

} // namespace platform
