# Fuzz target of the catalogue readers: json and property-list catalogues, colour and
# category files, and the assembly of a catalogue material.
ov_add_fuzzer(fuzz_catalogue SOURCES FuzzCatalogue.cpp LIBS ov_catalogue ov_parts)
