#include "pages/CAPNCombo.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace {
constexpr int kItemTextRole = Qt::UserRole + 1;

// Draws the list item's long form; the model keeps the APN itself as the item's text, so a choice
// puts only the APN into the edit field.
class CApnItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(pOption, index);
        const QVariant text = index.data(kItemTextRole);
        if (text.isValid())
            pOption->text = text.toString();
    }
};
} // namespace

CAPNCombo::CAPNCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setItemDelegate(new CApnItemDelegate(this));
    // Keystrokes outside the set are simply not taken; an empty field stays possible.
    lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9.\\-]*")), lineEdit()));
}

QString CAPNCombo::ItemText(const APNINFOSTRUCT& info) {
    return QStringLiteral("%1 [%2, %3]")
        .arg(QString::fromStdString(info.strApn), QString::fromStdString(info.strText1),
             QString::fromStdString(info.strText2));
}

void CAPNCombo::SetApns(const std::vector<APNINFOSTRUCT>& apns) {
    m_apns = apns;
    const QString strEdit = currentText();
    clear();
    for (const APNINFOSTRUCT& info : m_apns) {
        addItem(QString::fromStdString(info.strApn));
        setItemData(count() - 1, ItemText(info), kItemTextRole);
    }
    setCurrentIndex(-1);
    setEditText(strEdit);
}
