/*
 * Keeps the AT command box's items as the user's history first and the prepared commands after it,
 * with m_nHistory counting the history part so that HistoryItems hands only that part to
 * CHistoryCombo. SetIniCommands rebuilds the whole list through FillHistory and keeps the history
 * and the typed text. A delegate draws each prepared item with the command in bold and its
 * description in one column, and it asks the combo for the commands and descriptions each time it
 * paints or measures.
 */
#include "pages/CATCommandsCombo.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {
constexpr int kDescriptionGap = 6; // pixels between the widest prepared command and the descriptions
constexpr int kBoldWeight = 600;
constexpr int kNormalWeight = 400;

// Prepared commands in bold, their descriptions in one column to the right of the widest of them.
class CAtItemDelegate : public QStyledItemDelegate {
public:
    // The delegate has no Qt parent. It reads the combo only through its public getters, so the
    // combo must outlive it.
    explicit CAtItemDelegate(const CATCommandsCombo* pCombo)
        : QStyledItemDelegate(nullptr), m_pCombo(pCombo) {}

    void paint(QPainter* pPainter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // History items carry no role value, so they take the default look.
        if (!index.data(CATCommandsCombo::kIniCommandRole).toBool()) {
            QStyledItemDelegate::paint(pPainter, option, index);
            return;
        }
        // The style draws the item's background and selection with the text cleared, and the
        // command and description are then drawn by hand on top.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString strCommand = opt.text;
        opt.text.clear();
        const QWidget* pWidget = opt.widget;
        QStyle* pStyle = pWidget ? pWidget->style() : QApplication::style();
        pStyle->drawControl(QStyle::CE_ItemViewItem, &opt, pPainter, pWidget);

        QFont bold = opt.font;
        bold.setWeight(static_cast<QFont::Weight>(kBoldWeight));
        QFont normal = opt.font;
        normal.setWeight(static_cast<QFont::Weight>(kNormalWeight));
        // The widest prepared command is measured again on every paint so all descriptions line
        // up. If it is 120 px wide, a description starts 126 px right of the text rectangle's left
        // edge.
        int nWidest = 0;
        const QFontMetrics boldMetrics(bold);
        for (const QString& strIni : m_pCombo->IniCommands())
            nWidest = std::max(nWidest, boldMetrics.horizontalAdvance(strIni));

        // The text rectangle comes from the style, so margins and any icon space are respected.
        const QRect textRect = pStyle->subElementRect(QStyle::SE_ItemViewItemText, &opt, pWidget);
        // Saving and restoring keeps the pen and font changes from reaching the next item painted.
        pPainter->save();
        pPainter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                              : QPalette::Text));
        pPainter->setFont(bold);
        pPainter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, strCommand);
        // The description is looked up by the command text. A command without one is drawn alone,
        // with no "- ".
        const QString strDescription = m_pCombo->Description(strCommand);
        if (!strDescription.isEmpty()) {
            QRect descriptionRect = textRect;
            descriptionRect.setLeft(textRect.left() + nWidest + kDescriptionGap);
            pPainter->setFont(normal);
            pPainter->drawText(descriptionRect, Qt::AlignLeft | Qt::AlignVCenter,
                               QStringLiteral("- ") + strDescription);
        }
        pPainter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(CATCommandsCombo::kIniCommandRole).toBool()) {
            QFont bold = option.font;
            bold.setWeight(static_cast<QFont::Weight>(kBoldWeight));
            int nWidest = 0;
            for (const QString& strIni : m_pCombo->IniCommands())
                nWidest = std::max(nWidest, QFontMetrics(bold).horizontalAdvance(strIni));
            const QString strDescription = m_pCombo->Description(index.data().toString());
            // The item is widened to the widest command, the gap, the "- description" text and 16
            // px more, so the description is not cut off in the popup.
            size.setWidth(std::max(
                size.width(),
                nWidest + kDescriptionGap +
                    option.fontMetrics.horizontalAdvance(QStringLiteral("- ") + strDescription) + 16));
        }
        return size;
    }

private:
    const CATCommandsCombo* m_pCombo;
};
} // namespace

CATCommandsCombo::CATCommandsCombo(QWidget* parent) : CHistoryCombo(parent) {
    setItemDelegate(new CAtItemDelegate(this));
    // Typed commands are limited to kMaxChars (80) characters.
    lineEdit()->setMaxLength(kMaxChars);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

CATCommandsCombo::~CATCommandsCombo() {
    // A save still waiting must see this class's idea of the history.
    ProcessPendingSaves();
}

void CATCommandsCombo::SetIniCommands(const std::vector<ATCOMMANDSTRUCT>& commands) {
    m_iniCommands.clear();
    m_descriptions.clear();
    for (const ATCOMMANDSTRUCT& command : commands) {
        const QString strCommand = QString::fromStdString(command.strCommand);
        m_iniCommands << strCommand;
        if (!command.strDescription.empty())
            m_descriptions.insert(strCommand, QString::fromStdString(command.strDescription));
    }
    // FillHistory clears the box, and that would lose the typed text. The text is saved first and
    // put back afterwards, with no item selected.
    const QString strEdit = currentText();
    // HistoryItems is read before FillHistory clears the items, so the history survives the new
    // prepared commands.
    FillHistory(HistoryItems());
    setCurrentIndex(-1);
    setEditText(strEdit);
}

QStringList CATCommandsCombo::HistoryItems() const {
    QStringList items;
    // Taking the smaller of m_nHistory and count() keeps the loop inside the items if fewer are
    // present than m_nHistory says.
    for (int i = 0; i < std::min(m_nHistory, count()); ++i)
        items << itemText(i);
    return items;
}

void CATCommandsCombo::FillHistory(const QStringList& entries) {
    clear();
    addItems(entries);
    // m_nHistory marks where the history ends. Every item from this index on is a prepared command
    // tagged with kIniCommandRole.
    m_nHistory = static_cast<int>(entries.size());
    for (const QString& strCommand : m_iniCommands) {
        addItem(strCommand);
        setItemData(count() - 1, true, kIniCommandRole);
    }
}
