#include "app/widgets/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <array>
#include <utility>

namespace vilt::app {

namespace {

// Controls whose label is not their own text: a label beside them, the caption of the group
// they sit in, or nothing but a placeholder.
constexpr std::array<std::pair<const char*, const char*>, 22> kNames = {{
    {"pages", "Страницы"},
    {"factoryNumber", "Заводской номер"},
    {"password", "Пароль"},
    {"port", "Порт"},
    {"speed", "Скорость связи"},
    {"wait", "Задержка"},
    {"choiceClock", "Время и дата"},
    {"choiceEnergy", "Энергия по тарифам"},
    {"choiceSpeed", "Скорость"},
    {"newPlace", "Место установки"},
    {"newPassword", "Новый пароль"},
    {"newPasswordAgain", "Новый пароль, повтор"},
    {"meterDate", "Дата"},
    {"meterTime", "Время"},
    {"progress", "Ход обмена"},
    {"clockPanel", "Часы компьютера"},
    {"journalGrid", "События"},
    {"profileGrid", "Срезы"},
    {"monthGrid", "Показания за 12 месяцев"},
    {"specialDaysGrid", "Нестандартные дни"},
    {"storedNumbers", "№ счетчика"},
    {"journalChoice", "Событие"},
}};

// Qt announces a combo box on Linux by its value alone: «12345» says nothing of what the list
// is. A combo box with a name of its own is announced by it; its value is its value and its
// text, and its list (shown or not) is its child, as in Qt's own.
class NamedComboBox : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return widget()->accessibleName();
        if (t == QAccessible::Value) return value();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return box()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        if (index != 0 || !box()->view()) return nullptr;
        return QAccessible::queryAccessibleInterface(box()->view());
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == box()->view() ? 0 : -1;
    }
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

    // The value as read-only text, for readers that read a control's text.
    QString text(int start, int end) const override { return value().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(value().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

  private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    QString value() const {
        return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
    }
};

}  // namespace

void nameControls(QWidget& form) {
    for (const auto& [object, name] : kNames)
        if (auto* widget = form.findChild<QWidget*>(QLatin1String(object)))
            widget->setAccessibleName(QString::fromUtf8(name));
    // A button that shows only a picture is named by its hint.
    for (QAbstractButton* button : form.findChildren<QAbstractButton*>())
        if (button->text().isEmpty() && button->accessibleName().isEmpty())
            button->setAccessibleName(button->toolTip());
    // In place of Qt's own, which may have been made already.
    for (QComboBox* box : form.findChildren<QComboBox*>()) {
        if (box->accessibleName().isEmpty()) continue;
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(box))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        QAccessible::registerAccessibleInterface(new NamedComboBox(box));
    }
}

}  // namespace vilt::app
