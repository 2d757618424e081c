// Where dxflib's writer puts the groups of a DXF file: a buffered file of our own. The
// library's own stream flushes every line and reports no error; through this sink a
// drawing of a large site is written in one pass of large blocks, and a failed write is
// known. The groups themselves, and the order of sections, tables and entities, stay
// dxflib's.
#pragma once

#include <dl_writer_ascii.h>

#include <cstdio>
#include <string>

class TDxfFileSink : public DL_WriterA {
public:
    // Creates (or truncates) path; raises std::system_error when it cannot.
    explicit TDxfFileSink(const std::string& path);
    ~TDxfFileSink() override;
    TDxfFileSink(const TDxfFileSink&) = delete;
    TDxfFileSink& operator=(const TDxfFileSink&) = delete;

    void dxfReal(int gc, double value) const override;
    void dxfInt(int gc, int value) const override;
    void dxfHex(int gc, int value) const override;
    void dxfString(int gc, const char* value) const override;
    void dxfString(int gc, const std::string& value) const override;

    // Writes what is buffered and closes the file; raises std::system_error with the
    // system's reason when any write failed.
    void Finish();

private:
    void Code(int gc) const;
    void Spill() const;

    std::FILE* File = nullptr;
    mutable std::string Buffer;
    mutable int Error = 0;  // errno of the first failed write
};
