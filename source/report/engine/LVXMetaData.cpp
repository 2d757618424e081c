#include "LVXMetaData.h"

#include <QFile>

void TLVXMetaData::LoadFromFile(const std::string& fileName)
{
    const QString path = QString::fromStdString(fileName);
    QFile file(path);
    if (!file.exists())
        throw ELVXEngine(QStringLiteral("报表模板文件 %1 不存在").arg(path).toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw ELVXEngine(QStringLiteral("无法读取报表模板文件 %1：%2")
                             .arg(path, file.errorString())
                             .toStdString());
    const QByteArray bytes = file.readAll();
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    Model = ReadLVXTemplate(text, path);
}

void TLVXMetaData::LoadFromText(const std::string& text)
{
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
