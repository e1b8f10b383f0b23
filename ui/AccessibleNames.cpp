// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AccessibleNames.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>

namespace quorandel::ui {
namespace {

// A combo box as Qt presents it (its drop-down list and, when editable, its text box as children; the
// current value as value; open and close as actions), named by its accessible name when it has one.
class NamedComboBox final : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    // The drop-down list is always child 0; an editable box adds its text box as child 1.
    int childCount() const override { return box()->lineEdit() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->lineEdit())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    // Mirrors child(): any interface whose object is neither the list nor the text box gets -1, as
    // does null.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->lineEdit() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    // An editable box reports its text box as focused; a non-editable one reports none.
    QAccessibleInterface* focusChild() const override { return box()->isEditable() ? child(1) : nullptr; }

    QString text(QAccessible::Text t) const override {
        const QString value = box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
        switch (t) {
        case QAccessible::Name:
            // The accessible name wins; without one the box is named by its value, as Qt does by
            // default.
            return box()->accessibleName().isEmpty() ? value : box()->accessibleName();
        case QAccessible::Value:
            return value;
        case QAccessible::Accelerator:
            // The accelerator is the Down key in the platform's own notation.
            return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    // Both actions toggle the popup according to whether the list is visible now; other names are
    // ignored.
    void doAction(const QString& actionName) override {
        if (actionName != showMenuAction() && actionName != pressAction())
            return;
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    // No key bindings are reported for either action.
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// Only an object whose class name is exactly QComboBox is handled here; for any other object this
// factory returns null.
QAccessibleInterface* namedComboBoxes(const QString& className, QObject* object) {
    if (className != QLatin1String("QComboBox"))
        return nullptr;
    auto* box = qobject_cast<QComboBox*>(object);
    return box ? new NamedComboBox(box) : nullptr;
}

} // namespace

// The list and text box are named too, so a screen reader entering them hears the same name as the
// box.
void describeControl(QWidget* control, const QString& name, const QString& description) {
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
    if (auto* box = qobject_cast<QComboBox*>(control)) {
        box->view()->setAccessibleName(name);
        if (box->lineEdit())
            box->lineEdit()->setAccessibleName(name);
    }
}

void useNamedComboBoxes() {
    // The static is initialised only once, so the factory is installed a single time however often
    // this is called.
    static const bool installed = [] {
        QAccessible::installFactory(namedComboBoxes);
        return true;
    }();
    (void)installed;
}

} // namespace quorandel::ui
