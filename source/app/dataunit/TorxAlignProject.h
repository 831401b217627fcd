// The whole alignment of a project in one step, for the align command and the batch job.
#pragma once

class TorxProject;
class TorxProjectBitmapCollection;
class TvkMultiLevelProgress;

// Generates control points, prunes the worst, optimises, levels, fits the field of view,
// chooses the projection, sets the output size and optimises exposure, each as the project's
// align settings ask, on a working copy that replaces the project at the end. When anything
// throws the project is left as it was. The collection is the project's. progress may be null.
void AlignProject(TvkMultiLevelProgress* progress, TorxProject& project, TorxProjectBitmapCollection& bitmaps,
                  int numPerPair, int numPerProject, int numThreads);
