# Measure, Mesh, Feature Hack and Flower Veil (Linux, like the other look
# tests: the shader text is the same in both builds).
if(NOT WIN32 AND TARGET ov_face)
  # The module's face shader, assembled by the framework for an effect with
  # the module's parameter table, drawn with the per-face uniforms set
  # directly, so positions are exact.
  add_library(looks_b_rig STATIC
    ${CMAKE_CURRENT_LIST_DIR}/looks_b_rig.cpp
    ${CMAKE_CURRENT_LIST_DIR}/looks_b_shader_text.cpp)
  target_link_libraries(looks_b_rig PUBLIC ov_face ov_glcontext ov_gl ov_platform PRIVATE ov_debian_headers)
  target_include_directories(looks_b_rig PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(looks_b_rig PRIVATE OV_TEST_DATA="${OV_TEST_DATA}")
  ov_warnings(looks_b_rig)
  foreach(test measure_mesh_test feature_veil_test looks_premultiplied_test)
    ov_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp LIBS looks_b_rig LABELS looks gl)
  endforeach()

  # End to end: the module in visagrid, the real detector in sync mode.
  ov_test(looks_b_render_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/looks_b_render_test.cpp
    LIBS ov_visagrid_pictures LABELS looks gl detector)
  add_dependencies(looks_b_render_test OstrelVisagrid visagrid)
  target_compile_definitions(looks_b_render_test PRIVATE
    VISAGRID_EXE="$<TARGET_FILE:visagrid>" OSTREL_PLUGIN="$<TARGET_FILE:OstrelVisagrid>")
endif()
