// The memory a stitch of a project needs, which the stitch command compares with the free
// temporary space.
#pragma once

class TorxProject;

// Bytes: 1.05 times the larger of the blend stage and the output stage. With forViewer the
// estimate is made on the project's temporary viewing copy. Under the project's read lock;
// a bit-depth code of -1 fails the pixel-format assertion.
double EstimateStitchMemory(TorxProject& project, bool forViewer);
