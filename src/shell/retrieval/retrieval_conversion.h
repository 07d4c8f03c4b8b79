#pragma once

namespace pelagon {

// Fills the link's retrieval services with the program's conversion: the GPS
// recorder's own conversion, the .CIT, the "Please Wait !" window and the
// out-of-range summary. Called once at start-up.
void InstallRetrievalConversion();

} // namespace pelagon
