#pragma once

#include "test_support.h"
#include "view_services.h"

#include <QTemporaryDir>

// A RegistryScope with the view services registered, their media in a
// temporary folder of the scope's own.
class ViewRegistryScope : public RegistryScope
{
public:
    ViewRegistryScope() { registerViewServices(m_media.path()); }

private:
    QTemporaryDir m_media;
};
