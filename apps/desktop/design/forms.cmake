# The parts of a form on the design kit: titled fields, buttons and notes, and the password
# strength meter under a new password.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/i18n design design/inputs)

add_library(vorlamen_desktop_design_forms
    design/forms/form_parts.cpp
    design/forms/strength_meter.cpp
)
target_link_libraries(vorlamen_desktop_design_forms
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_design vorlamen_desktop_design_inputs
           vorlamen_vault_model Qt6::Widgets
    PRIVATE vorlamen_desktop_i18n vorlamen_vault_base)
