// Models and projects with known truth for the optimiser tests: a ring of overlapping images
// with random values and flags, and the rowA shots with points mapped from their truth.
#pragma once

#include "RowATestSupport.h"
#include "TvkOptimizerModel.h"
#include "TvkPointMapping.h"
#include "TvkSparseVector.h"

#include <cmath>
#include <random>
#include <vector>

// The model's variable vector, as the optimiser hands it to the minimiser.
inline std::vector<double> Variables(const TvkOptimizerModel& model)
{
    std::vector<double> x(ovValueCount * (model.m_Images.size() + 1));
    int n = 0;
    model.GetVariables(x.data(), n);
    x.resize(n);
    return x;
}

// A Jacobian column with its left-out entries as zeros.
inline std::vector<double> DenseColumn(const TvkSparseVector& vector)
{
    std::vector<double> column(vector.GetLength(), 0.0);
    for (int k = 0; k < vector.GetStored(); ++k)
        column[vector.IsDense() ? k : vector.GetIndexes()[k]] = vector.GetValues()[k];
    return column;
}

inline TvkWarpImageParams RingImage(double yaw, double pitch, double roll, double hfov)
{
    TvkWarpImageParams image;
    image.width = 1200;
    image.height = 900;
    image.ResetCrop();
    image.hfov = hfov;
    image.yaw = yaw;
    image.pitch = pitch;
    image.roll = roll;
    return image;
}

// Appends count points of the pair: integer pixels of the first image whose centres map into
// the second, the partner rounded to its pixel, then moved by up to jitter pixels.
inline void AddPairPoints(TvkOptimizerModel& model, int first, int second, int count, double jitter,
                          std::mt19937& random)
{
    const TvkWarpImageParams& from = model.m_Images[first];
    const TvkWarpImageParams& to = model.m_Images[second];
    std::uniform_int_distribution<int> column(0, static_cast<int>(from.width) - 1);
    std::uniform_int_distribution<int> row(0, static_cast<int>(from.height) - 1);
    std::uniform_real_distribution<double> move(-jitter, jitter);
    for (int added = 0, tries = 0; added < count && tries < 100000; ++tries)
    {
        const int x = column(random), y = row(random);
        double toX, toY;
        if (!MapPoint(from, to, x + 0.5, y + 0.5, toX, toY) || toX < 0 || toY < 0 || toX >= to.width ||
            toY >= to.height)
            continue;
        TvkOptimizerControlPoint point;
        point.m_Image1 = first;
        point.m_Image2 = second;
        point.m_X1 = x;
        point.m_Y1 = y;
        point.m_X2 = std::floor(toX + move(random));
        point.m_Y2 = std::floor(toY + move(random));
        model.m_ControlPoints.push_back(point);
        ++added;
    }
}

inline TvkOptimizerFlags RandomFlags(std::mt19937& random)
{
    TvkOptimizerFlags flags;
    for (int i = 0; i < ovValueCount; ++i)
        flags[i] = random() % 2 == 0;
    return flags;
}

// A ring of images 25 degrees apart with random small lens values, shifts and angles, random
// flags, points between neighbours, some inactive, and line points (also within one image).
inline TvkOptimizerModel RandomRingModel(std::mt19937& random, int imageCount, int panoramaProjection)
{
    std::uniform_real_distribution<double> small(-0.02, 0.02);
    std::uniform_real_distribution<double> angle(-3, 3);
    TvkOptimizerModel model;
    model.m_PanoramaProjection = panoramaProjection;
    model.m_Shared = RingImage(0, 0, 0, 45);
    model.m_SharedFlags = RandomFlags(random);
    for (int i = 0; i < imageCount; ++i)
    {
        TvkWarpImageParams image = RingImage(25.0 * i + angle(random), angle(random), angle(random), 45 + angle(random));
        image.projection = static_cast<TvkWarpProjection>(random() % 2);
        image.lensA = small(random);
        image.lensB = small(random);
        image.lensC = small(random);
        image.shiftD = 50 * small(random);
        image.shiftE = 50 * small(random);
        model.m_Images.push_back(image);
        model.m_ImageFlags.push_back(RandomFlags(random));
        model.m_OwnFlags.push_back(RandomFlags(random));
    }
    for (int i = 0; i + 1 < imageCount; ++i)
        AddPairPoints(model, i, i + 1, 6, 3, random);
    for (size_t p = 0; p < model.m_ControlPoints.size(); p += 5)
        model.m_ControlPoints[p].m_Active = false;
    for (int i = 0; i < imageCount; ++i)
    {
        TvkOptimizerControlPoint line;
        line.m_Image1 = i;
        line.m_Image2 = (i + i % 2) % imageCount;
        line.m_X1 = 100 + 40 * i;
        line.m_Y1 = 200;
        line.m_X2 = 600;
        line.m_Y2 = 700 - 30 * i;
        line.m_Type = 1 + i % 2;
        model.m_ControlPoints.push_back(line);
    }
    return model;
}

struct MixedLenses
{
    const char* name;
    TvkWarpProjection even, odd;
};

inline const MixedLenses kMixedLenses[] = {
    {"rectilinear", vkwpRectilinear, vkwpRectilinear},
    {"rectilinear and full-frame fisheye", vkwpRectilinear, vkwpFullFrameFisheye},
    {"circular fisheye and equirectangular", vkwpCircularFisheye, vkwpEquirectangular},
    {"cylindrical and stereographic", vkwpCylindrical, vkwpStereographic},
};

// A ring of four images whose even and odd ones have the given projections; the even ones
// take their lens and shift from the shared record, the odd ones have their own, and all of
// them, with every orientation, are optimised. Normal points only.
inline TvkOptimizerModel MixedLensModel(const MixedLenses& lenses, std::mt19937& random)
{
    constexpr int kLensValues[] = {ovLensA, ovLensB, ovLensC, ovShiftD, ovShiftE};
    TvkOptimizerModel model = RandomRingModel(random, 4, vkwpEquirectangular);
    model.m_SharedFlags = TvkOptimizerFlags();
    model.m_Shared.lensA = 0.01;
    model.m_Shared.lensB = -0.02;
    model.m_Shared.lensC = 0.005;
    model.m_Shared.shiftD = 6;
    model.m_Shared.shiftE = -4;
    for (int value : kLensValues)
        model.m_SharedFlags[value] = true;
    for (size_t i = 0; i < model.m_Images.size(); ++i)
    {
        model.m_Images[i].projection = i % 2 == 0 ? lenses.even : lenses.odd;
        TvkOptimizerFlags optimised, own;
        optimised.SetOrientation(true);
        own.flags.fill(true);
        for (int value : kLensValues)
        {
            optimised[value] = true;
            own[value] = i % 2 == 1;
        }
        model.m_ImageFlags[i] = optimised;
        model.m_OwnFlags[i] = own;
    }
    model.PropagateSharedValues();
    model.m_ControlPoints.clear();
    for (int i = 0; i + 1 < 4; ++i)
        AddPairPoints(model, i, i + 1, 8, 3, random);
    return model;
}
