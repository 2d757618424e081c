// The image exporter: one picture per page in a folder, on white, at a chosen resolution.
#pragma once

class TLVXPageSet;
class TLVXProviderDescription;

// Runs "path=FOLDER; type=png|jpg|bmp; dpi=N" (PNG at 150 dpi when not given): files
// "page-001.png"… with as many digits as the page count needs. The number of files
// written; ELVXEngine on a bad description or a folder or file that cannot be written.
int LVXWriteImages(const TLVXPageSet& pages, const TLVXProviderDescription& description);
