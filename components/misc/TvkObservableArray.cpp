// Observer registrations and notification of the observable arrays.
#include "TvkObservableArray.h"

TvkObservableArrayBase::~TvkObservableArrayBase() = default;

void TvkObservableArrayBase::AddObserver(Callback callback, void* userData)
{
    RemoveObserver(callback, userData);
    m_Registrations.push_back({callback, userData});
}

void TvkObservableArrayBase::RemoveObserver(Callback callback, void* userData)
{
    std::erase(m_Registrations, Registration{callback, userData});
}

void TvkObservableArrayBase::Notify(int kind, int first, int last)
{
    // An observer that registers or unregisters from inside its call must not
    // invalidate the walk; it sees the registrations as they were at the start.
    const std::vector<Registration> registrations = m_Registrations;
    for (const Registration& registration : registrations)
        registration.callback(registration.userData, this, kind, first, last);
}

void TvkObservableArrayBase::NotifyChanged(int first, int last)
{
    Notify(vkacChanged, first, last);
}

void TvkObservableArrayBase::NotifyItemChanged(int index)
{
    Notify(vkacChanged, index, index + 1);
}
