// The report frame's messages and dialogs go through one replaceable object, so tests
// answer them without a screen.
#pragma once

#include <QString>
#include <optional>

class QWidget;

// What a save dialog of the frame asks for.
struct TLVXSaveDialog {
    QString Title;
    QString Filter;      // "description|pattern|description|pattern"
    QString DefaultExt;  // without the dot; empty: none
    bool OverwritePrompt = false;
    bool FileMustExist = false;
    bool CreatePrompt = false;
    bool HideReadOnly = true;
    bool EnableSizing = true;
};

class ILVXFramePrompts {
public:
    virtual ~ILVXFramePrompts() = default;
    // A notice captioned "提示".
    virtual void ShowInformation(QWidget* parent, const QString& text) = 0;
    // A warning captioned "警告".
    virtual void ShowWarning(QWidget* parent, const QString& text) = 0;
    // The chosen file, or none when cancelled.
    virtual std::optional<QString> ChooseSaveFile(QWidget* parent,
                                                  const TLVXSaveDialog& dialog) = 0;
    // The chosen folder, or none when cancelled.
    virtual std::optional<QString> ChooseFolder(QWidget* parent) = 0;
    // Whether a spreadsheet program handles Excel files.
    virtual bool ExcelInstalled() = 0;
};

// The prompts in use: message boxes and file dialogs unless a test replaced them.
ILVXFramePrompts& LVXFramePrompts();

// Replaces the prompts for its lifetime.
class TLVXFramePromptsOverride {
public:
    explicit TLVXFramePromptsOverride(ILVXFramePrompts& prompts);
    ~TLVXFramePromptsOverride();
    TLVXFramePromptsOverride(const TLVXFramePromptsOverride&) = delete;
    TLVXFramePromptsOverride& operator=(const TLVXFramePromptsOverride&) = delete;

private:
    ILVXFramePrompts* Previous;
};

inline const QString LVXInformationCaption = QStringLiteral("提示");
inline const QString LVXWarningCaption = QStringLiteral("警告");
