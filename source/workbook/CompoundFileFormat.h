// The numbers of the compound file format (version 3 and 4) that the writer and the
// reader share.
#pragma once

#include <cstdint>

namespace CompoundFileFormat {

constexpr std::uint32_t HeaderFatSlots = 109;     // FAT sector numbers held in the header
constexpr std::uint32_t MiniStreamCutoff = 4096;  // shorter streams live in the mini stream
constexpr std::uint32_t FreeSect = 0xFFFFFFFF;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FatSect = 0xFFFFFFFD;
constexpr std::uint32_t DifSect = 0xFFFFFFFC;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;  // no sibling or child in the directory
constexpr std::uint32_t EntrySize = 128;        // one directory entry
constexpr std::uint8_t StreamEntry = 2;
constexpr std::uint8_t RootEntry = 5;

}  // namespace CompoundFileFormat
