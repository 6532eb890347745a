#pragma once

#include "engine/comparison_request.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace duolex {

struct AppContext;

// The "Options..." dialog of the main and area windows: the comparison
// rules, one saved setting for both windows. OK takes the rules only when
// they read: otherwise a message names the field and its value, and the
// dialog stays open with the field focused.
class RulesDialog final : public QDialog {
    Q_OBJECT
public:
    RulesDialog(AppContext& context, QWidget* owner);

    // The rules as the fields hold them.
    RuleTexts rules() const;
    void setRules(const RuleTexts& rules);

    void accept() override;

private:
    AppContext& context_;
    QLineEdit* txtTolerance;
    QLineEdit* txtRelativeTolerance;
    QCheckBox* chkIgnoreCase;
    QCheckBox* chkIgnoreBlanks;
    QPlainTextEdit* txtSkipSheets; // one name a line
    QLineEdit* txtSkipColumns;
    QLineEdit* txtSkipRows;
};

// Opens the dialog over `owner` with the saved rules; OK saves the new ones.
void editComparisonRules(AppContext& context, QWidget* owner);

} // namespace duolex
