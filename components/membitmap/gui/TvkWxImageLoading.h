// Loading image files of other kinds through wxImage: the image handlers and the loader of LoadFromFile.
#pragma once

// Adds wxImage's PNG, JPEG, GIF and XPM handlers (BMP is built in) and installs
// TvkMemBitmap::LoadViaWxImage as the loader LoadFromFile uses for BMP files. Programs call it
// once at start; a second call changes nothing.
void RegisterWxImageLoading();
