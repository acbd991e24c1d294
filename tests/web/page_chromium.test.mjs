// The page's browser tests (page_suite.mjs) in chromium.
import { definePageTests } from './page_suite.mjs';

definePageTests('chromium');
