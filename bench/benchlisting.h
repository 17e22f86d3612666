/*
 * Holds one report layout as a JSON string in the designer's format. It describes an A4 page with
 * equal margins of 567, a page header of five column titles, a details section binding Numer,
 * Data, Nazkon, Ma and Wn, and a footer with a page counter.
 */
#pragma once
// The cash document listing the report benchmarks lay out and export: a
// page header with the column titles, one details line, the page number.
namespace benchutil {

// Each field sits at the same left and width as its title, so columns line up: the "Wpłaty" title
// and numMa both start at left 7100 with width 1800. As an inline variable, it has one definition
// shared by every benchmark that includes it.
inline const char *kListingDesigner =
    R"({"name": "rapBench", "title": "Dokumenty", "font": {"family": "DejaVu Sans", "size": 9},
  "page": {"size": "A4", "margins": [567, 567, 567, 567]},
  "fields": [{"name": "Numer", "kind": "text"}, {"name": "Data", "kind": "date"},
             {"name": "Nazkon", "kind": "text"}, {"name": "Ma", "kind": "amount"}, {"name": "Wn", "kind": "amount"}],
  "sections": [
    {"name": "Section2", "kind": "pageHeader", "height": 400, "objects": [
      {"type": "text", "name": "kolNumer", "left": 0, "top": 0, "width": 1500, "height": 260, "text": "Numer"},
      {"type": "text", "name": "kolData", "left": 1600, "top": 0, "width": 1300, "height": 260, "text": "Data"},
      {"type": "text", "name": "kolNazkon", "left": 3000, "top": 0, "width": 4000, "height": 260, "text": "Kontrahent"},
      {"type": "text", "name": "kolMa", "left": 7100, "top": 0, "width": 1800, "height": 260, "text": "Wpłaty"},
      {"type": "text", "name": "kolWn", "left": 9000, "top": 0, "width": 1800, "height": 260, "text": "Wypłaty"}]},
    {"name": "Section3", "kind": "details", "height": 260, "objects": [
      {"type": "field", "name": "txtNumer", "field": "Numer", "left": 0, "top": 0, "width": 1500, "height": 260},
      {"type": "field", "name": "datData", "field": "Data", "left": 1600, "top": 0, "width": 1300, "height": 260},
      {"type": "field", "name": "txtNazkon", "field": "Nazkon", "left": 3000, "top": 0, "width": 4000, "height": 260},
      {"type": "field", "name": "numMa", "field": "Ma", "left": 7100, "top": 0, "width": 1800, "height": 260},
      {"type": "field", "name": "numWn", "field": "Wn", "left": 9000, "top": 0, "width": 1800, "height": 260}]},
    {"name": "Section4", "kind": "pageFooter", "height": 300, "objects": [
      {"type": "special", "name": "rapStrona", "left": 0, "top": 0, "width": 3000, "height": 260, "special": "pageNofM"}]}]})";

} // namespace benchutil
