#include "LVXDesigner.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

#include "LVXDesignDialog.h"
#include "LVXMetaData.h"

namespace {

// The Qt style named by a theme, regardless of case, or nullptr.
std::unique_ptr<QStyle> StyleOfTheme(const std::string& theme)
{
    const QString name = QString::fromStdString(theme).trimmed();
    if (name.isEmpty())
        return nullptr;
    for (const QString& key : QStyleFactory::keys())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return std::unique_ptr<QStyle>(QStyleFactory::create(key));
    return nullptr;
}

}  // namespace

bool TLVXDesigner::Execute(int /*how*/)
{
    if (!MetaData)
        throw ELVXEngine(QStringLiteral("没有报表模板").toStdString());
    // A template from elsewhere is edited through its text.
    TLVXPtr<TLVXMetaData> own = dynamic_cast<TLVXMetaData*>(MetaData.Get());
    if (!own) {
        own = new TLVXMetaData;
        own->LoadFromText(MetaData->SaveToText());
    }

    // The style must outlive the dialog that uses it.
    const std::unique_ptr<QStyle> style = StyleOfTheme(Theme);
    TLVXDesignDialog dialog(own->Template(), DataStore.Get(), Parameters.Get(),
                            QApplication::activeWindow());
    if (style)
        dialog.ApplyStyle(style.get());
    const int result = RunDialog ? RunDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted || !dialog.Changed())
        return false;
    if (own.Get() == MetaData.Get())
        own->Template() = dialog.Template();
    else
        MetaData->LoadFromText(WriteLVXTemplate(dialog.Template()).toStdString());
    return true;
}
