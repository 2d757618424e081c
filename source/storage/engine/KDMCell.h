// One stored field value in 16 bytes: empty, a number, a flag or a text. Short texts
// (elevations, names) live inside the cell; longer ones on the heap.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The 16 bytes hold the payload at the front and a tag in byte 15. Tags 0..15 are the length of an
// inline text, and 0xFB..0xFF mark the other kinds, so no separate kind field is needed.
class TKDMCell {
public:
    enum TKind : std::uint8_t { ckNull, ckFloat, ckInteger, ckBoolean, ckText };

    TKDMCell() noexcept { SetTag(NullTag); }
    TKDMCell(const TKDMCell& other) { CopyFrom(other); }
    // Taking the bytes and then marking the source null leaves a heap pointer with one owner, so
    // only this cell frees it.
    TKDMCell(TKDMCell&& other) noexcept
    {
        std::memcpy(Data, other.Data, sizeof Data);
        other.SetTag(NullTag);
    }
    TKDMCell& operator=(const TKDMCell& other)
    {
        // The self check matters because FreeHeap would otherwise release the very text CopyFrom
        // is about to read.
        if (this != &other) {
            FreeHeap();
            CopyFrom(other);
        }
        return *this;
    }
    TKDMCell& operator=(TKDMCell&& other) noexcept
    {
        if (this != &other) {
            FreeHeap();
            std::memcpy(Data, other.Data, sizeof Data);
            other.SetTag(NullTag);
        }
        return *this;
    }
    ~TKDMCell() { FreeHeap(); }

    static TKDMCell Float(double value) noexcept
    {
        TKDMCell c;
        std::memcpy(c.Data, &value, sizeof value);
        c.SetTag(FloatTag);
        return c;
    }
    static TKDMCell Integer(std::int64_t value) noexcept
    {
        TKDMCell c;
        std::memcpy(c.Data, &value, sizeof value);
        c.SetTag(IntegerTag);
        return c;
    }
    static TKDMCell Boolean(bool value) noexcept
    {
        TKDMCell c;
        // Only byte 0 is set; the other payload bytes are not read for a flag.
        c.Data[0] = value ? 1 : 0;
        c.SetTag(BooleanTag);
        return c;
    }
    // Texts of up to 15 bytes are stored inline with their length as the tag, so "A1" gives tag 2
    // and the empty text gives tag 0. Longer texts go to a new char array whose pointer fills
    // bytes 0..7 and whose length takes seven bytes from byte 8, since byte 15 is the tag.
    static TKDMCell Text(std::string_view text)
    {
        TKDMCell c;
        if (text.size() <= MaxInline) {
            std::memcpy(c.Data, text.data(), text.size());
            c.SetTag(static_cast<std::uint8_t>(text.size()));
        } else {
            auto* heap = new char[text.size()];
            std::memcpy(heap, text.data(), text.size());
            auto size = static_cast<std::uint64_t>(text.size());
            std::memcpy(c.Data, &heap, sizeof heap);
            std::memcpy(c.Data + 8, &size, 7);
            c.SetTag(HeapTag);
        }
        return c;
    }

    TKind Kind() const noexcept
    {
        // Any tag other than the four fixed ones is read as text, which covers the inline lengths
        // 0..15 and HeapTag.
        switch (Tag()) {
            case NullTag:
                return ckNull;
            case FloatTag:
                return ckFloat;
            case IntegerTag:
                return ckInteger;
            case BooleanTag:
                return ckBoolean;
            default:
                return ckText;
        }
    }
    bool IsNull() const noexcept { return Tag() == NullTag; }
    double GetFloat() const noexcept
    {
        double v;
        std::memcpy(&v, Data, sizeof v);
        return v;
    }
    std::int64_t GetInteger() const noexcept
    {
        std::int64_t v;
        std::memcpy(&v, Data, sizeof v);
        return v;
    }
    bool GetBoolean() const noexcept { return Data[0] != 0; }
    std::string_view GetText() const noexcept
    {
        // A tag that is neither an inline length nor HeapTag, such as a number's, yields an empty
        // view. For a heap text the view points into the cell's own array, so it lasts only while
        // the cell keeps that text.
        std::uint8_t tag = Tag();
        if (tag <= MaxInline)
            return {Data, tag};
        if (tag != HeapTag)
            return {};
        const char* heap;
        std::uint64_t size = 0;
        std::memcpy(&heap, Data, sizeof heap);
        std::memcpy(&size, Data + 8, 7);
        return {heap, static_cast<std::size_t>(size)};
    }

    // Same kind and same value; floats compare by bits so that writing NaN or -0 over
    // itself is not a change, while 0 over -0 is.
    bool SameAs(const TKDMCell& other) const noexcept
    {
        if (Kind() != other.Kind())
            return false;
        switch (Kind()) {
            case ckNull:
                return true;
            case ckFloat:
            case ckInteger:
                // Floats and integers compare all eight payload bytes; the kinds already match, so
                // an integer is never compared with a float's bits.
                return std::memcmp(Data, other.Data, 8) == 0;
            case ckBoolean:
                return GetBoolean() == other.GetBoolean();
            case ckText:
                return GetText() == other.GetText();
        }
        return false;
    }

private:
    static constexpr std::uint8_t MaxInline = 15;
    static constexpr std::uint8_t NullTag = 0xFF;
    static constexpr std::uint8_t FloatTag = 0xFE;
    static constexpr std::uint8_t IntegerTag = 0xFD;
    static constexpr std::uint8_t BooleanTag = 0xFC;
    static constexpr std::uint8_t HeapTag = 0xFB;

    // Inline texts use bytes 0..14, so the tag byte is the last one.
    std::uint8_t Tag() const noexcept { return static_cast<std::uint8_t>(Data[15]); }
    void SetTag(std::uint8_t tag) noexcept { Data[15] = static_cast<char>(tag); }
    void FreeHeap() noexcept
    {
        // Only a heap text owns memory; every other tag leaves nothing to free.
        if (Tag() == HeapTag) {
            char* heap;
            std::memcpy(&heap, Data, sizeof heap);
            delete[] heap;
        }
    }
    void CopyFrom(const TKDMCell& other)
    {
        if (other.Tag() == HeapTag) {
            // The tag is set to null first because Text's result arrives through the move
            // assignment, which calls FreeHeap. This cell may still hold uninitialised bytes (in
            // the copy constructor) or an already freed pointer (in the copy assignment).
            SetTag(NullTag);
            *this = Text(other.GetText());
        } else {
            // Inline texts, numbers, flags and null hold no pointer, so a byte copy is a full
            // copy.
            std::memcpy(Data, other.Data, sizeof Data);
        }
    }

    char Data[16];
};
// The tag-in-byte-15 layout and the 15-byte inline limit both rely on this exact size.
static_assert(sizeof(TKDMCell) == 16);
