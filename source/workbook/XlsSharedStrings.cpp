// The shared string table: every text of the workbook once, in SST and CONTINUE records, and
// the EXTSST record that tells a reader where each bucket of strings starts.
#include <algorithm>

#include "XlsBiff8.h"

namespace Biff8 {

namespace {

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

struct TBucket {
    std::uint32_t StreamOffset;
    std::uint16_t RecordOffset;
};

class TSstWriter {
public:
    TSstWriter(TRecordBuffer& out, std::uint64_t base) : Out(out), Base(base) {}

    // Writes the string and returns where it starts.
    TBucket Add(std::u16string_view text)
    {
        const bool compressed = IsCompressible(text);
        const std::size_t unit = compressed ? 1 : 2;
        // The header goes together with the first character, a whole surrogate pair included.
        std::size_t first = text.empty() ? 0 : IsHighSurrogate(text[0]) ? 2 : 1;
        if (Room() < 3 + std::min(first, text.size()) * unit)
            Continue();
        TBucket start{static_cast<std::uint32_t>(Base + Out.Size()),
                      static_cast<std::uint16_t>(Out.Size() - Out.RecordOffset())};
        Out.U16(static_cast<std::uint16_t>(text.size()));
        Out.U8(compressed ? 0 : 1);
        PutCharacters(text, compressed);
        return start;
    }

private:
    std::size_t Room() const { return MaxRecordData - Out.DataSize(); }

    void Continue()
    {
        Out.End();
        Out.Begin(ContinueRecord);
    }

    // A text running past the record goes on in a CONTINUE record that starts with the
    // option byte again; a surrogate pair never straddles two records.
    void PutCharacters(std::u16string_view text, bool compressed)
    {
        const std::size_t unit = compressed ? 1 : 2;
        std::size_t at = 0;
        for (;;) {
            std::size_t take = std::min(Room() / unit, text.size() - at);
            if (at + take < text.size() && take > 0 && IsHighSurrogate(text[at + take - 1]))
                --take;
            for (char16_t c : text.substr(at, take)) {
                if (compressed)
                    Out.U8(static_cast<std::uint8_t>(c));
                else
                    Out.U16(c);
            }
            at += take;
            if (at == text.size())
                return;
            Continue();
            Out.U8(compressed ? 0 : 1);
        }
    }

    TRecordBuffer& Out;
    std::uint64_t Base;
};

}  // namespace

void WriteSharedStrings(TRecordBuffer& out, std::uint64_t base,
                        const std::vector<std::string>& strings, std::uint32_t references)
{
    const auto unique = static_cast<std::uint32_t>(strings.size());
    // Buckets of equal size, at most 128 of them.
    const std::uint32_t perBucket = std::max<std::uint32_t>(unique / 128 + 1, 8);
    std::vector<TBucket> buckets;

    out.Begin(SstRecord);
    out.U32(references);
    out.U32(unique);
    TSstWriter writer(out, base);
    for (std::uint32_t i = 0; i < unique; ++i) {
        TBucket start = writer.Add(Utf8ToUtf16(strings[i]));
        if (i % perBucket == 0)
            buckets.push_back(start);
    }
    out.End();

    out.Begin(ExtSstRecord);
    out.U16(static_cast<std::uint16_t>(perBucket));
    for (const TBucket& bucket : buckets) {
        out.U32(bucket.StreamOffset);
        out.U16(bucket.RecordOffset);
        out.U16(0);
    }
    out.End();
}

}  // namespace Biff8
