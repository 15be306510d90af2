// dorvo-cli plot: one test's plots as an image file, a PDF page or their frames as JSON.
#pragma once

namespace Dorvo {

// Runs "dorvo-cli plot ..." (argv[1] is "plot"); owns its application object, since
// drawing text needs the windowing platform (the offscreen one unless another is set).
int plotMain(int argc, char **argv);

} // namespace Dorvo
