// Meta capabilities: what the host knows of a driver before it looks at the plotter itself --
// the driver's version, path and maker text, and the plotter family and model.
//
// The setters copy what they are given. A text setter throws KT_Error 100 ("INTERNAL ERROR -
// Memory allocation", no module, the setter as location) when its copy cannot be allocated and
// keeps the old text; the same holds for set_family and set_model.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "kavel/object.h"
#include "kavel/smart_pointer.h"
#include "kavel/string.h"
#include "win32/types.h"

class KV_API KT_Family : public KT_Object {
public:
    KT_Family() noexcept = default;
    // Throws std::bad_alloc when a text cannot be copied.
    KT_Family(const KT_Family& other);
    KT_Family& operator=(const KT_Family&) = delete;
    ~KT_Family() override;

    virtual KT_Family* clone() const;

    // A number the host gives the family; 0 for a driver's own family.
    LONG get_family_id() const noexcept { return m_family_id; }
    void set_family_id(LONG id) noexcept { m_family_id = id; }

    // The family's name ("ZANTO") and a description of it.
    const WCHAR* get_name() const noexcept { return m_name.get_text(); }
    void set_name(const WCHAR* name);
    const WCHAR* get_info() const noexcept { return m_info.get_text(); }
    void set_info(const WCHAR* info);

private:
    LONG m_family_id = 0;
    KT_String m_name;
    KT_String m_info;
};

class KV_API KT_Model : public KT_Object {
public:
    static constexpr int comment_count = 6;

    // A feature pair of the model: a group and a feature within it.
    struct Feature {
        LONG group;
        LONG feature;
    };

    KT_Model() noexcept = default;
    // Throws std::bad_alloc when a text or the feature list cannot be copied.
    KT_Model(const KT_Model& other);
    KT_Model& operator=(const KT_Model&) = delete;
    ~KT_Model() override;

    virtual KT_Model* clone() const;

    // Two numbers the host gives the model; 0 and 0 for a driver's own model.
    LONG get_model_id() const noexcept { return m_model_id; }
    void set_model_id(LONG id) noexcept { m_model_id = id; }
    LONG get_model_revision() const noexcept { return m_model_revision; }
    void set_model_revision(LONG revision) noexcept { m_model_revision = revision; }

    // Six free comment texts (index 0..5) the host shows with the model. An index outside
    // 0..5 is ignored.
    const WCHAR* get_comment(int index) const noexcept;
    void set_comment(int index, const WCHAR* text);

    // The operating system the driver was configured on: "platform,major,minor".
    const WCHAR* get_os_version() const noexcept { return m_os_version.get_text(); }
    void set_os_version(const WCHAR* text);
    // The version resource's translations of the driver file, e.g. "4B00409".
    const WCHAR* get_languages() const noexcept { return m_languages.get_text(); }
    void set_languages(const WCHAR* text);

    // The kind of output the model produces (1 for a raster device) and a word of model
    // options (0 = none).
    LONG get_model_kind() const noexcept { return m_model_kind; }
    void set_model_kind(LONG kind) noexcept { m_model_kind = kind; }
    LONG get_model_options() const noexcept { return m_model_options; }
    void set_model_options(LONG options) noexcept { m_model_options = options; }

    // The two-integer operation: the model has feature `feature` of group `group`. Pairs are
    // kept in the order added; adding a pair that is there already changes nothing.
    void add_feature(LONG group, LONG feature);
    bool has_feature(LONG group, LONG feature) const noexcept;
    const std::vector<Feature>& get_features() const noexcept { return m_features; }

    // The model's name ("ZANTO MR36x58x") and a description of it.
    const WCHAR* get_name() const noexcept { return m_name.get_text(); }
    void set_name(const WCHAR* name);
    const WCHAR* get_info() const noexcept { return m_info.get_text(); }
    void set_info(const WCHAR* info);

private:
    LONG m_model_id = 0;
    LONG m_model_revision = 0;
    KT_String m_comments[comment_count];
    KT_String m_os_version;
    KT_String m_languages;
    LONG m_model_kind = 0;
    LONG m_model_options = 0;
    std::vector<Feature> m_features;
    KT_String m_name;
    KT_String m_info;
};

class KV_API KT_Meta_Capabilities : public KT_Object {
public:
    KT_Meta_Capabilities() noexcept = default;
    // Deep: the family and the model are copied. Throws std::bad_alloc.
    KT_Meta_Capabilities(const KT_Meta_Capabilities& other);
    KT_Meta_Capabilities& operator=(const KT_Meta_Capabilities&) = delete;
    ~KT_Meta_Capabilities() override;

    // A deep copy on the host heap, or null when the allocator answers null.
    virtual KT_Meta_Capabilities* clone() const;

    // The driver's version text ("1.00").
    const WCHAR* get_driver_version() const noexcept { return m_driver_version.get_text(); }
    void set_driver_version(const WCHAR* text);
    // A word of flags of the meta capabilities; 0 = none.
    LONG get_meta_flags() const noexcept { return m_meta_flags; }
    void set_meta_flags(LONG flags) noexcept { m_meta_flags = flags; }
    // Full path of the driver module.
    const WCHAR* get_driver_path() const noexcept { return m_driver_path.get_text(); }
    void set_driver_path(const WCHAR* path);
    // The maker text shown after the model name (" - by ZANTO").
    const WCHAR* get_maker_text() const noexcept { return m_maker_text.get_text(); }
    void set_maker_text(const WCHAR* text);

    // Copies of the family and the model (null: none). Keep their own copies; the caller
    // keeps what it passed.
    KT_Smart_Pointer<KT_Family> get_family() const { return m_family; }
    void set_family(const KT_Family* family);
    KT_Smart_Pointer<KT_Model> get_model() const { return m_model; }
    void set_model(const KT_Model* model);

private:
    KT_String m_driver_version;
    LONG m_meta_flags = 0;
    KT_String m_driver_path;
    KT_String m_maker_text;
    KT_Smart_Pointer<KT_Family> m_family;
    KT_Smart_Pointer<KT_Model> m_model;
};
