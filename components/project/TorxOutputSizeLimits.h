// The largest side each output file format can hold.
#pragma once

class TorxProject;

// Throws the refusal when an output file of the project (JPEG, Photoshop) cannot hold its
// panorama's size. A stitch checks it before it reads any source, so that such a panorama
// fails at once rather than after the work.
void CheckOutputSizeLimits(const TorxProject& project);
