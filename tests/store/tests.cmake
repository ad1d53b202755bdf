# SPDX-License-Identifier: GPL-3.0-or-later
# Workbooks made by LibreOffice and Gnumeric themselves, registered into, and read back by them.
add_test(NAME RankingXlsxFormulas.RecalculateInLibreOfficeAndGnumeric
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/formulas_recalculate.sh $<TARGET_FILE:ranking_register>)
set_tests_properties(RankingXlsxFormulas.RecalculateInLibreOfficeAndGnumeric PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 300)
