// Placeholder so that a target with no sources of its own can be declared.
