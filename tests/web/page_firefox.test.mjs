// The page's browser tests (page_suite.mjs) in firefox.
import { definePageTests } from './page_suite.mjs';

definePageTests('firefox');
