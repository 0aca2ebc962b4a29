// The colours of the operator's terminal, put back on the way out. The banner
// sets light grey on black and clears the screen; without this the shell would
// go on in those colours after every run.
#pragma once

namespace vornax {

// Once standard output (a terminal) has been given the banner's colours: from
// then on the terminal's default rendition is restored when the program ends,
// whichever way (platform/exit_releases.h), after the program's own text. A
// signal the program was started with ignored stays ignored. Calls after the
// first do nothing.
void restore_colours_on_every_way_out();

}  // namespace vornax
