// Asks what to export to when the program leaves the choice to the engine: the format and
// the file or folder.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;

class TLVXExportDialog final : public QDialog {
    Q_OBJECT
public:
    enum class TFormat { Excel = 0, Png = 1, Pdf = 2 };

    explicit TLVXExportDialog(QWidget* parent = nullptr);

    void SetFormat(TFormat format);
    TFormat Format() const;
    void SetTarget(const QString& target);
    QString Target() const;
    // The provider description of the choice; an Excel file or PDF without a suffix gets
    // the format's.
    std::string Description() const;

private:
    void Browse();
    void UpdateState();

    QComboBox* FormatBox;
    QLineEdit* TargetEdit;
    QDialogButtonBox* Buttons;
};

// Runs the dialog and gives its result (QDialog::Accepted or Rejected); tests replace it to
// fill in and answer the dialog. An empty function restores the modal dialog.
using TLVXExportDialogRunner = std::function<int(TLVXExportDialog&)>;
void SetLVXExportDialogRunner(TLVXExportDialogRunner runner);

// The description the user chose, or none when the dialog was cancelled.
std::optional<std::string> LVXAskExportDescription(QWidget* parent);
