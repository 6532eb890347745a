/*
 * Builds the Options dialog, which edits the comparison rules as texts and check boxes and keeps
 * them only when they read. The constructor makes each field under its object name, lays the
 * fields out in a form and fills them from the saved rules. rules() and setRules() move a
 * RuleTexts between the fields and that record. accept() checks the fields through
 * ComparisonRules::read, then either saves them and closes, or warns and focuses the field at
 * fault. editComparisonRules runs the dialog on the stack through the desktop services.
 */
#include "app/rules_dialog.h"

#include "app/app_context.h"
#include "app/desktop_services.h"
#include "app/settings_store.h"
#include "common/failure.h"
#include "common/notifier.h"
#include "engine/comparison_rules.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace duolex {
namespace {

// Sets the object name and hands back the same pointer, so that a control is made, named and
// stored in one expression.
template <typename Control>
Control* named(Control* control, const char* name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

} // namespace

RulesDialog::RulesDialog(AppContext& context, QWidget* owner) : QDialog(owner), context_(context)
{
    setObjectName(QStringLiteral("Options"));
    setWindowTitle(QStringLiteral("Options"));
    const RuleCaptions captions;
    txtTolerance = named(new QLineEdit(this), "txtTolerance");
    txtTolerance->setPlaceholderText(QStringLiteral("none, or such as 1e-9"));
    txtRelativeTolerance = named(new QLineEdit(this), "txtRelativeTolerance");
    txtRelativeTolerance->setPlaceholderText(QStringLiteral("none, or such as 1e-12"));
    chkIgnoreCase = named(new QCheckBox(QStringLiteral("Ignore case"), this), "chkIgnoreCase");
    chkIgnoreBlanks = named(new QCheckBox(QStringLiteral("Ignore blanks"), this), "chkIgnoreBlanks");
    txtSkipSheets = named(new QPlainTextEdit(this), "txtSkipSheets");
    txtSkipSheets->setTabChangesFocus(true);
    txtSkipSheets->setPlaceholderText(QStringLiteral("one name a line; * and ? stand for any characters and any one"));
    // Four lines of the dialog's font tall, whatever the font size.
    txtSkipSheets->setFixedHeight(fontMetrics().lineSpacing() * 4);
    txtSkipColumns = named(new QLineEdit(this), "txtSkipColumns");
    txtSkipColumns->setPlaceholderText(QStringLiteral("such as C, F-H"));
    txtSkipRows = named(new QLineEdit(this), "txtSkipRows");
    txtSkipRows->setPlaceholderText(QStringLiteral("such as 1, 3-7"));

    auto* form = new QFormLayout;
    form->addRow(captions.tolerance + QLatin1Char(':'), txtTolerance);
    form->addRow(captions.relativeTolerance + QLatin1Char(':'), txtRelativeTolerance);
    form->addRow(QString(), chkIgnoreCase);
    form->addRow(QString(), chkIgnoreBlanks);
    form->addRow(captions.skipSheets + QLatin1Char(':'), txtSkipSheets);
    form->addRow(captions.skipColumns + QLatin1Char(':'), txtSkipColumns);
    form->addRow(captions.skipRows + QLatin1Char(':'), txtSkipRows);
    auto* note = new QLabel(QStringLiteral("Numbers are equal within either tolerance (relative: times the larger "
                                           "number). Sheets are skipped when the whole workbooks are compared; "
                                           "columns and rows in every comparison."),
                            this);
    note->setWordWrap(true);
    auto* buttons = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this), "buttons");
    connect(buttons, &QDialogButtonBox::accepted, this, &RulesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RulesDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    // Comes last, once every field exists: the saved rules fill the fields the dialog opens with.
    setRules(rulesSetting());
}

RuleTexts RulesDialog::rules() const
{
    RuleTexts rules;
    // Texts are trimmed here, so " 1e-9 " is checked and saved as "1e-9".
    rules.Tolerance = txtTolerance->text().trimmed();
    rules.RelativeTolerance = txtRelativeTolerance->text().trimmed();
    rules.IgnoreCase = chkIgnoreCase->isChecked();
    rules.IgnoreBlanks = chkIgnoreBlanks->isChecked();
    // Blank lines name no sheet; a name keeps its own blanks.
    for (const QString& line : txtSkipSheets->toPlainText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            rules.SkipSheets << line;
    rules.SkipColumns = txtSkipColumns->text().trimmed();
    rules.SkipRows = txtSkipRows->text().trimmed();
    return rules;
}

void RulesDialog::setRules(const RuleTexts& rules)
{
    txtTolerance->setText(rules.Tolerance);
    txtRelativeTolerance->setText(rules.RelativeTolerance);
    chkIgnoreCase->setChecked(rules.IgnoreCase);
    chkIgnoreBlanks->setChecked(rules.IgnoreBlanks);
    // Puts one name on each line, the reverse of rules(); a round trip through the two loses only
    // blank lines.
    txtSkipSheets->setPlainText(rules.SkipSheets.join(QLatin1Char('\n')));
    txtSkipColumns->setText(rules.SkipColumns);
    txtSkipRows->setText(rules.SkipRows);
}

void RulesDialog::accept()
{
    // The fields are read once, so the rules checked are the very rules saved.
    const RuleTexts given = rules();
    const RuleCaptions captions;
    try {
        // Only checks that the texts read; the parsed rules are dropped. A failure other than
        // UserMistake is not caught here and passes out of accept().
        ComparisonRules::read(given, captions);
    } catch (const UserMistake& mistake) {
        // The field the message names takes the focus.
        const QString& text = mistake.description();
        // The message is matched by the caption it begins with, in this order, and the first match
        // wins. A message that begins with none of them focuses the skipped sheets, the one field
        // without a test.
        QWidget* field = txtSkipSheets;
        if (text.startsWith(captions.relativeTolerance))
            field = txtRelativeTolerance;
        else if (text.startsWith(captions.tolerance))
            field = txtTolerance;
        else if (text.startsWith(captions.skipColumns))
            field = txtSkipColumns;
        else if (text.startsWith(captions.skipRows))
            field = txtSkipRows;
        context_.reporting.showWarning(text, QString::fromLatin1(kApplicationTitle));
        field->setFocus(Qt::OtherFocusReason);
        // Returning without QDialog::accept() keeps the dialog open with the user's texts as
        // typed.
        return;
    }
    // Saved only after the rules read, so a bad value never reaches the setting both windows
    // share.
    saveRulesSetting(given);
    QDialog::accept();
}

void editComparisonRules(AppContext& context, QWidget* owner)
{
    RulesDialog dialog(context, owner);
    context.desktop->runDialog(dialog);
}

} // namespace duolex
