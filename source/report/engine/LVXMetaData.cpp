/*
 * Loads and saves the report template held in Model. A file is read up to a size limit, decoded as
 * UTF-8 and parsed; text is parsed directly; and saving writes the model back out as text.
 */
#include "LVXMetaData.h"

#include "BoundedFile.h"

void TLVXMetaData::LoadFromFile(const std::string& fileName)
{
    const QString path = QString::fromStdString(fileName);
    const TBoundedFile file = ReadBoundedFile(fileName, LVXMaxTemplateBytes);
    if (file.Status == TBoundedFile::TStatus::Missing)
        throw ELVXEngine(QStringLiteral("报表模板文件 %1 不存在").arg(path).toStdString());
    // A missing file gets its own message; any other failure is reported with the reason
    // BoundedFileReason gives.
    if (!file.Ok())
        throw ELVXEngine(QStringLiteral("无法读取报表模板文件 %1：%2")
                             .arg(path, QString::fromStdString(
                                            BoundedFileReason(file, LVXMaxTemplateBytes)))
                             .toStdString());
    QString text = QString::fromUtf8(file.Bytes.data(), static_cast<qsizetype>(file.Bytes.size()));
    // A leading byte order mark is dropped so that the parser sees the template's first character
    // first.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    Model = ReadLVXTemplate(text, path);
}

void TLVXMetaData::LoadFromText(const std::string& text)
{
    // No path is passed because this text comes from no file.
    Model = ReadLVXTemplate(QString::fromStdString(text), QString());
}

std::string TLVXMetaData::SaveToText() const
{
    return WriteLVXTemplate(Model).toStdString();
}

bool TLVXMetaData::IsEmpty() const
{
    return Model.IsEmpty();
}
