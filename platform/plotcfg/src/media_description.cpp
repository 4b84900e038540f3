#include "plotcfg/media_description.h"

KT_Media_Description::KT_Media_Description() noexcept = default;

KT_Media_Description::KT_Media_Description(const WCHAR* name) : m_name(name) {}

KT_Media_Description::KT_Media_Description(const KT_Media_Description& other) : KT_Object(other), m_name(other.m_name) {}

KT_Media_Description::~KT_Media_Description() = default;
