// The PDF exporter: every page on a paper of its own size and orientation, text as text.
#pragma once

class TLVXPageSet;
class TLVXProviderDescription;

// Runs "path=FILE"; the number of pages written. The file is written beside the target
// and renamed over it, so a failure leaves any earlier file as it was. ELVXEngine on a
// missing path or a file that cannot be written.
int LVXWritePdf(const TLVXPageSet& pages, const TLVXProviderDescription& description);
