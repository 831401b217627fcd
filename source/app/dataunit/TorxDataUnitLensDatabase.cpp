// The data unit's lens from the lens database, for the shared lens or for single images.
#include "TorxDataUnit.h"

#include "TbqMessageBoxes.h"
#include "TorxProject.h"
#include "TorxStructureSuspension.h"
#include "TvkException.h"

namespace
{
// -1: the shared lens.
constexpr int kSharedLens = -1;

// Puts the lens, shift and shear picked in a dialog into a list of entries, where an entry is an
// image index or kSharedLens. The present values are gathered as LensValues under a read lock, the
// dialog runs with no lock held, and the pick is written under an update lock. Since the project
// may change while the dialog is open, the entries are checked before the reading and again before
// the writing.
struct LensValues
{
    TorxLensParams lens;
    TorxParamPair shift;
    TorxParamPair shear;
    // The shared lens, or an image with a lens, shift or shear of its own.
    bool own = false;

    // Compares exactly, and of the lens only hfov, a, b and c: entries that differ just in
    // focalLengthMultiplier count as the same.
    bool SameAs(const LensValues& other) const
    {
        return lens.hfov == other.lens.hfov && lens.a == other.lens.a && lens.b == other.lens.b &&
               lens.c == other.lens.c && shift == other.shift && shear == other.shear;
    }
};

// Takes no lock and checks no index, so the caller must hold the lock and have run CheckEntries.
LensValues ValuesOf(TorxProject& project, int entry)
{
    if (entry == kSharedLens)
        return {project.lens, project.shift, project.shear, true};
    const TorxImage& image = *project.images[entry];
    return {image.lens, image.shift, image.shear, image.ownLens || image.ownShift || image.ownShear};
}

// Every image entry is checked before anything is read or changed.
void CheckEntries(TorxProject& project, const std::vector<int>& entries)
{
    for (int entry : entries)
        TVK_ASSERT(entry == kSharedLens || project.IsImageIndex(entry));
}
}

void TorxDataUnit::ChooseLensFromDatabase(wxWindow* window, const std::vector<int>& entries)
{
    if (entries.empty())
        return;
    TorxProject& project = *m_Project;
    LensValues chosen;
    bool differs = false;
    bool ownValues = false;
    {
        TbqReadLocker read(&project);
        CheckEntries(project, entries);
        // The first entry gives the dialog its starting values: with hfov 50 and 40 it opens on 50
        // and differs is true.
        chosen = ValuesOf(project, entries.front());
        for (int entry : entries)
        {
            const LensValues values = ValuesOf(project, entry);
            differs = differs || !values.SameAs(chosen);
            ownValues = ownValues || values.own;
        }
    }
    if (!ShowLensDatabaseDialog(window, chosen.lens, chosen.shift, chosen.shear, differs, !ownValues))
        return;
    WithStructureNotificationsSuspended(project, [&] {
        TbqUpdateLocker update(&project);
        CheckEntries(project, entries);
        for (int entry : entries)
        {
            if (entry == kSharedLens)
            {
                // The database knows lenses, not cameras: the crop factor stays.
                TorxLensParams lens = chosen.lens;
                lens.focalLengthMultiplier = project.lens.focalLengthMultiplier;
                project.lens.Assign(lens, &project, nullptr, false);
                project.shift.Assign(chosen.shift, &project, nullptr);
                project.shear.Assign(chosen.shear, &project, nullptr);
                continue;
            }
            TorxImage& image = *project.images[entry];
            // An image takes only the parts it holds as its own; with ownShift alone, its lens and
            // shear stay untouched.
            if (image.ownLens)
                image.lens.Assign(chosen.lens, &image, nullptr, false);
            if (image.ownShift)
                image.shift.Assign(chosen.shift, &image, nullptr);
            if (image.ownShear)
                image.shear.Assign(chosen.shear, &image, nullptr);
        }
    });
}

void TorxDataUnit::ShowLensDatabase(wxWindow* window, int entry)
{
    ChooseLensFromDatabase(window, {entry});
}
