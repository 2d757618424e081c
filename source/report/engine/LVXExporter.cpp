/*
 * Picks the writer the description's provider names and runs it on the page container's pages,
 * asking the user with the export dialog when the description is empty. Every failure leaves as
 * ELVXEngine: the writers' own pass through unchanged, running out of memory and other standard
 * exceptions are wrapped with a message.
 */
#include "LVXExporter.h"

#include <QApplication>

#include <algorithm>
#include <cctype>
#include <new>
#include <optional>

#include "LVXExcelWriter.h"
#include "LVXExportDialog.h"
#include "LVXImageWriter.h"
#include "LVXPageSet.h"
#include "LVXPdfWriter.h"
#include "LVXProviderDescription.h"

namespace {

using TWriter = int (*)(const TLVXPageSet&, const TLVXProviderDescription&, ILVXProgressHandler*);

// The provider matches in any case; an unknown one is quoted as it was given.
TWriter WriterOf(const TLVXProviderDescription& description)
{
    std::string provider = description.Provider();
    if (provider.empty())
        throw ELVXEngine("导出描述中没有指定导出方式（provider）");
    std::transform(provider.begin(), provider.end(), provider.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (provider == "excelwriter")
        return LVXWriteExcel;
    if (provider == "imagewriter")
        return LVXWriteImages;
    if (provider == "pdfwriter")
        return LVXWritePdf;
    throw ELVXEngine("不支持的导出方式：" + description.Provider());
}

}  // namespace

int TLVXExporter::Export(const std::string& providerDescription)
{
    // Optional so that emplace can replace it with the user's choice.
    std::optional<TLVXProviderDescription> description{providerDescription};
    if (description->Empty()) {
        const std::optional<std::string> chosen =
            LVXAskExportDescription(QApplication::activeWindow());
        // Cancelled: 0, and nothing is written.
        if (!chosen)
            return 0;
        description.emplace(*chosen);
    }
    const TWriter writer = WriterOf(*description);
    // The provider is checked before the pages. Only a TLVXPageSet holds what the writers read, so
    // another container, none set, or one with no pages is refused.
    const auto* pages = dynamic_cast<const TLVXPageSet*>(Pages.Get());
    if (!pages || pages->PageCount() == 0)
        throw ELVXEngine("报表还没有排出页面，没有可导出的内容");
    try {
        return writer(*pages, *description, Progress);
    } catch (const ELVXEngine&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw ELVXEngine("导出失败：内存不足");
    } catch (const std::exception& error) {
        throw ELVXEngine(std::string("导出失败：") + error.what());
    }
}
